#!/usr/bin/env bash
# Makes every picture under docs/ again from the tests that drive the windows, offscreen, with
# the build in build/ (run scripts/test.sh or the build command of the README first):
#   docs/walkthrough/  the steps of the README's first book, from the end-to-end test
#   docs/screenshots/  each window with a typical content
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build -j "${JOBS:-3}"
bin=build/testbin
export QT_QPA_PLATFORM=offscreen

shots() { # folder, test program, test filter
    TESS_SCREENSHOT_DIR="$PWD/$1" "$bin/$2" --gtest_filter="$3" --gtest_brief=1 >/dev/null
}

shots docs/walkthrough test_newbook 'NewBookRoad.FromNewToAnEpubAndThePresetFoundForTheNextBook'
shots docs/screenshots test_capturetask 'WizardScreenshots.Grab'
shots docs/screenshots test_createtask 'EditorScreenshots.Grab'
shots docs/screenshots test_mainwindow 'MainWindowTest.CheckForUpdatesAddsNewChaptersWhileTheWindowKeepsWorking'
shots docs/screenshots test_taskstart 'TaskStartTest.LabelsAndLongMessagesAreShownWhole:RunWindowPacing.TheSlowDownForASiteIsToldWhole'
shots docs/screenshots test_showsourcecode 'SourceViewer.Screenshot:SourceViewer.CopyingACssSelectorFillsTheClipboardAndTheRule'
shots docs/screenshots test_systemsetup 'SystemSetupTest.ShowsTheMainWindowsValuesAndTheStoredOnes'
shots docs/screenshots test_capturelogmanager 'CaptureLogWindowTest.ARecordFollowsItsTaskThroughRunWindows'
shots docs/screenshots test_sites_windows 'Manager.Screenshot:Manager.StoppingTheImportKeepsWhatWasStored'
echo "pictures written to docs/walkthrough and docs/screenshots"

# Files of src/dialogs
list(APPEND TESS_CORE_SOURCES
  dialogs/capturelog.cpp
  dialogs/helpmarkup.cpp
  dialogs/setuplogic.cpp
  dialogs/sourcecode.cpp
)
list(APPEND TESS_GUI_SOURCES
  dialogs/about.cpp
  dialogs/capturelogmanager.cpp
  dialogs/readme.cpp
  dialogs/showsourcecode.cpp
  dialogs/systemsetup.cpp
)

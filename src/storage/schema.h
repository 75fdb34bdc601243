#pragma once
// Table layouts of "system.db" and "task.db", created with CREATE TABLE IF NOT EXISTS.

#include <QString>

namespace tess::schema {

// "system.db"
extern const char *const SETUP;
extern const char *const WEB_SITES;
extern const char *const SITE_CAPTURE_SETUP;
extern const char *const WEB_SITES_DOMAIN_INDEX;
extern const char *const SITE_CAPTURE_SETUP_INDEX;
extern const char *const LOG;
// "task.db"
extern const char *const CAPTURE_TASK;
extern const char *const CHAPTERS_LIST;
extern const char *const TASK_CAPTURE_SETUP;
extern const char *const TASK_OUTPUT;

// Each returns true when every statement succeeded.
bool createSetupTable();                       // start-up, settings dialog
bool createSiteTables();                       // WebSites, CaptureSetup and their indexes: wizard, site manager
bool createLogTable();                         // wizard, history window
bool createTaskTablesAtStartup();              // ChaptersList, CaptureTask, CaptureSetup, TaskOutput
bool createTaskTablesAtGeneration();           // CaptureTask, ChaptersList, CaptureSetup
bool createTaskOutputTable();                  // TaskOutput: a run, before it writes an output

} // namespace tess::schema

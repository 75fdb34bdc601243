#include "storage/schema.h"

#include "base/constants.h"
#include "storage/database.h"

namespace tess::schema {

const char *const SETUP = "CREATE TABLE IF NOT EXISTS setup ("
                          "id Integer PRIMARY KEY AUTOINCREMENT, "
                          "name Text, "
                          "value Text)";

const char *const WEB_SITES = "CREATE TABLE IF NOT EXISTS WebSites ("
                              "id Integer PRIMARY KEY AUTOINCREMENT, "
                              "sort Integer, "
                              "name Text, "
                              "code Text, "
                              "textCode Text, "
                              "url Text, "
                              "domain Text, "
                              "note Text)";

const char *const SITE_CAPTURE_SETUP = "CREATE TABLE IF NOT EXISTS CaptureSetup ("
                                       "id Integer PRIMARY KEY AUTOINCREMENT, "
                                       "site_id Integer, "
                                       "name Text, "
                                       "value Text)";

// What the rule exchange and the wizard's query look up: a site by its domain (LIKE compares
// ASCII letters without regard to case, so the index does too), a site's rule rows.
const char *const WEB_SITES_DOMAIN_INDEX = "CREATE INDEX IF NOT EXISTS WebSitesDomain ON WebSites (domain COLLATE NOCASE)";
const char *const SITE_CAPTURE_SETUP_INDEX = "CREATE INDEX IF NOT EXISTS CaptureSetupSite ON CaptureSetup (site_id)";

const char *const LOG = "CREATE TABLE IF NOT EXISTS log ("
                        "id Integer PRIMARY KEY AUTOINCREMENT, "
                        "task_id Integer, "
                        "url Text, "
                        "name Text, "
                        "time Text, "
                        "savepath Text, "
                        "chapter Integer, "
                        "capture Integer)";

const char *const CAPTURE_TASK = "CREATE TABLE IF NOT EXISTS CaptureTask ("
                                 "id Integer PRIMARY KEY AUTOINCREMENT, "
                                 "chapter Integer, "
                                 "capture Integer DEFAULT 0, "
                                 "name Text, "
                                 "url Text, "
                                 "complete Float DEFAULT 0, "
                                 "code Text DEFAULT '', "
                                 "save Text, "
                                 "saveModel Integer, "
                                 "filename Text DEFAULT '')";

const char *const CHAPTERS_LIST = "CREATE TABLE IF NOT EXISTS ChaptersList ("
                                  "id Integer PRIMARY KEY AUTOINCREMENT, "
                                  "task_id Integer, "
                                  "serial Integer, "
                                  "name Text, "
                                  "url Text, "
                                  "complete Integer DEFAULT 0, "
                                  "filename Text)";

const char *const TASK_CAPTURE_SETUP = "CREATE TABLE IF NOT EXISTS CaptureSetup ("
                                       "id Integer PRIMARY KEY AUTOINCREMENT, "
                                       "task_id Integer, "
                                       "type Integer, "
                                       "model Integer, "
                                       "name Text, "
                                       "arrt Text, "
                                       "code Text, "
                                       "value Text, "
                                       "regular Integer)";

// What the output of a task was written from, so that a run can tell an output older than the
// task's chapter list (an update since) from a current one.
const char *const TASK_OUTPUT = "CREATE TABLE IF NOT EXISTS TaskOutput ("
                                "task_id Integer PRIMARY KEY, "
                                "chapters Integer, "
                                "digest Text)";

namespace {
bool createAll(std::initializer_list<const char *> statements, const QString &file)
{
    bool ok = true;
    for (const char *sql : statements)
        ok = setDatabFromSQL(QString::fromLatin1(sql), {}, file) && ok;
    return ok;
}
} // namespace

bool createSetupTable() { return createAll({SETUP}, STR_SETUP_DB); }
bool createSiteTables()
{
    return createAll({WEB_SITES, SITE_CAPTURE_SETUP, WEB_SITES_DOMAIN_INDEX, SITE_CAPTURE_SETUP_INDEX}, STR_SETUP_DB);
}
bool createLogTable() { return createAll({LOG}, STR_SETUP_DB); }
bool createTaskTablesAtStartup()
{
    return createAll({CHAPTERS_LIST, CAPTURE_TASK, TASK_CAPTURE_SETUP, TASK_OUTPUT}, STR_TASK_DB);
}
bool createTaskTablesAtGeneration()
{
    return createAll({CAPTURE_TASK, CHAPTERS_LIST, TASK_CAPTURE_SETUP, TASK_OUTPUT}, STR_TASK_DB);
}
bool createTaskOutputTable() { return createAll({TASK_OUTPUT}, STR_TASK_DB); }

} // namespace tess::schema

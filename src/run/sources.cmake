# Files of src/run
list(APPEND TESS_CORE_SOURCES
  run/runengine.cpp
  run/dispatcher.cpp
  run/markswriter.cpp
  run/passend.cpp
  run/runbook.cpp
  run/scheduler.cpp
  run/scheduler_commands.cpp
)
list(APPEND TESS_GUI_SOURCES
  run/taskstart.cpp
  run/taskstart_commands.cpp
)

# Files of src/run
list(APPEND TESS_CORE_SOURCES
  run/runengine.cpp
  run/scheduler.cpp
)
list(APPEND TESS_GUI_SOURCES
  run/taskstart.cpp
)

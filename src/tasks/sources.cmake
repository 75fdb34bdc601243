# Files of src/tasks
list(APPEND TESS_CORE_SOURCES
  tasks/taskupdate.cpp
)
list(APPEND TESS_GUI_SOURCES
)

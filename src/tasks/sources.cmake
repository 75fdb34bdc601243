# Files of src/tasks
list(APPEND TESS_CORE_SOURCES
  tasks/chapterlist.cpp
  tasks/numerals.cpp
  tasks/tasklist.cpp
  tasks/taskexport.cpp
  tasks/taskstore.cpp
  tasks/taskupdate.cpp
)
list(APPEND TESS_GUI_SOURCES
  tasks/chapterindexformat.cpp
  tasks/createtask.cpp
  tasks/createtask_list.cpp
)

# Files of src/storage
list(APPEND TESS_CORE_SOURCES
  storage/database.cpp
  storage/filewrite.cpp
  storage/schema.cpp
  storage/settings.cpp
  storage/taskrecords.cpp
  storage/tasklock.cpp
  storage/bookinfo.cpp
)
list(APPEND TESS_GUI_SOURCES
)

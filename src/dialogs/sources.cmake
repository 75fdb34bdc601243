# Files of src/dialogs
list(APPEND TESS_CORE_SOURCES
  dialogs/helpmarkup.cpp
)
list(APPEND TESS_GUI_SOURCES
  dialogs/about.cpp
  dialogs/readme.cpp
)

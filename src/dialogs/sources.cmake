# Files of src/dialogs
list(APPEND TESS_CORE_SOURCES
  dialogs/helpmarkup.cpp
  dialogs/sourcecode.cpp
)
list(APPEND TESS_GUI_SOURCES
  dialogs/about.cpp
  dialogs/busyfetch.cpp
  dialogs/readme.cpp
  dialogs/showsourcecode.cpp
)

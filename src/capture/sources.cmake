# Files of src/capture
list(APPEND TESS_CORE_SOURCES
  capture/texttools.cpp
)
list(APPEND TESS_GUI_SOURCES
)

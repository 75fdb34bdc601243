# Files of src/sites
list(APPEND TESS_CORE_SOURCES
  sites/presetstore.cpp
)
list(APPEND TESS_GUI_SOURCES
)

# Files of src/base
list(APPEND TESS_CORE_SOURCES
  base/console.cpp
  base/constants.cpp
  base/embeddedimages.cpp
  base/programfolder.cpp
)
list(APPEND TESS_GUI_SOURCES
)

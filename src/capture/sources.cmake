# Files of src/capture
list(APPEND TESS_CORE_SOURCES
  capture/texttools.cpp
  capture/contents.cpp
  capture/nextpage.cpp
  capture/contentspage.cpp
  capture/chapter.cpp
  capture/output.cpp
  capture/epub.cpp
  capture/zipfile.cpp
)
list(APPEND TESS_GUI_SOURCES
)

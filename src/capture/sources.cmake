# Files of src/capture
list(APPEND TESS_CORE_SOURCES
  capture/texttools.cpp
  capture/contents.cpp
  capture/nextpage.cpp
  capture/contentspage.cpp
  capture/bookmeta.cpp
  capture/chapter.cpp
  capture/output.cpp
  capture/epub.cpp
  capture/zipfile.cpp
  capture/chineseconvert.cpp
  capture/cover.cpp
  capture/bookoutput.cpp
  capture/illustrations.cpp
)
list(APPEND TESS_GUI_SOURCES
)

# Files of src/app
list(APPEND TESS_CORE_SOURCES
  app/constants.cpp
  app/embeddedimages.cpp
  app/programfolder.cpp
)
list(APPEND TESS_GUI_SOURCES
  app/mainwindow.cpp
  app/startup.cpp
)

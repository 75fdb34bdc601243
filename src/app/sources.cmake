# Files of src/app: the top of the windowed program, seen by nothing below it.
set(TESS_APP_SOURCES
  app/mainwindow.cpp
  app/startup.cpp
)

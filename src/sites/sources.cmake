# Files of src/sites
list(APPEND TESS_CORE_SOURCES
  sites/exchange.cpp
  sites/inifile.cpp
  sites/presetstore.cpp
  sites/sitelibrary.cpp
)
list(APPEND TESS_GUI_SOURCES
  sites/progresswindow.cpp
  sites/websitemanager.cpp
)

# Files of src/wizard
list(APPEND TESS_CORE_SOURCES
  wizard/wizardrules.cpp
)
list(APPEND TESS_GUI_SOURCES
  wizard/pagehelpers.cpp
  wizard/startpage.cpp
  wizard/dirrulepage.cpp
  wizard/dirtestpage.cpp
  wizard/textrulepage.cpp
  wizard/texttestpage.cpp
  wizard/savepage.cpp
  wizard/capturetask.cpp
)

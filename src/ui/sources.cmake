# Files of src/ui
list(APPEND TESS_CORE_SOURCES
  ui/listlogic.cpp
  ui/markup.cpp
)
list(APPEND TESS_GUI_SOURCES
  ui/busywait.cpp
  ui/desktop.cpp
  ui/images.cpp
  ui/listhelpers.cpp
  ui/look.cpp
  ui/prompter.cpp
  ui/bookform.cpp
  ui/ruleinfo.cpp
  ui/status.cpp
  ui/tooltip.cpp
  ui/windowplace.cpp
)

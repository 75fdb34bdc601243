# Files of src/web
list(APPEND TESS_CORE_SOURCES
  web/encoding.cpp
  web/fetch.cpp
  web/htmltree.cpp
  web/pacing.cpp
  web/ruleregex.cpp
  web/cssselector.cpp
  web/tags.cpp
  web/url.cpp
)
list(APPEND TESS_GUI_SOURCES
)

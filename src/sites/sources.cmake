# Files of src/sites
list(APPEND TESS_CORE_SOURCES
)
list(APPEND TESS_GUI_SOURCES
)

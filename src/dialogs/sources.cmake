# Files of src/dialogs
list(APPEND TESS_CORE_SOURCES
)
list(APPEND TESS_GUI_SOURCES
)

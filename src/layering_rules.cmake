# The targets each program target under src/ may link, read by cmake/check_layering.cmake (the
# check_layering test). A target may also use whatever the targets named here may use, so each
# line names only the links its CMakeLists.txt makes. The direction, each using only those to
# its left:
#   tarvik_base -> tarvik_config -> tarvik_database, tarvik_utils, tarvik_rfid
#   -> tarvik_classification, tarvik_start_groups, tarvik_participants, tarvik_intake
#   -> tarvik_gui -> tarvik_app -> tarvik (the executable)
# tarvik_core joins the widget-free targets the screens may use; tarvik_intake, also free of
# widgets, stays outside it, for the shell alone. A target missing here may link none.
set(LAYERING_tarvik_base_MAY_USE "")
set(LAYERING_tarvik_config_MAY_USE tarvik_base)
set(LAYERING_tarvik_database_MAY_USE tarvik_base tarvik_config)
set(LAYERING_tarvik_utils_MAY_USE tarvik_base tarvik_config)
set(LAYERING_tarvik_rfid_MAY_USE tarvik_base)
set(LAYERING_tarvik_classification_MAY_USE tarvik_base tarvik_config tarvik_database tarvik_utils)
set(LAYERING_tarvik_start_groups_MAY_USE tarvik_base tarvik_config tarvik_database tarvik_utils)
set(LAYERING_tarvik_participants_MAY_USE tarvik_base tarvik_config tarvik_database tarvik_utils)
set(LAYERING_tarvik_intake_MAY_USE tarvik_base tarvik_config tarvik_database tarvik_utils
    tarvik_rfid)
set(LAYERING_tarvik_core_MAY_USE
    tarvik_base tarvik_config tarvik_database tarvik_utils tarvik_rfid tarvik_classification
    tarvik_start_groups tarvik_participants)
set(LAYERING_tarvik_gui_MAY_USE tarvik_core)
set(LAYERING_tarvik_app_MAY_USE tarvik_gui tarvik_intake tarvik_core)
set(LAYERING_tarvik_MAY_USE tarvik_app)

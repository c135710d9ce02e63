menu

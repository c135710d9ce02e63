<html lang="^lang^">

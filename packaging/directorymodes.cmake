# Run by CPack on the staging tree just before it packs it. Directories that the install makes
# are only as open as the builder's umask allows, and a package has to give every user 0755.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
file(CHMOD "${CPACK_TEMPORARY_DIRECTORY}" ${entries} DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

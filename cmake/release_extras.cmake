# Runs after CPack has made the release ZIP (CPACK_POST_BUILD_SCRIPTS): the
# Windows Installer package of the same files, signed like the programs when a
# certificate is given, the winget manifests with the real SHA-256 of both,
# and SHA256SUMS of the ZIP and the package, all in the release folder.
include(${CPACK_DORVANEL_SOURCE_DIR}/cmake/code_signing.cmake)
include(${CPACK_DORVANEL_SOURCE_DIR}/cmake/release_codes.cmake)
set(DORVANEL_PRODUCT_URL ${CPACK_DORVANEL_PRODUCT_URL})
set(version ${CPACK_DORVANEL_VERSION})

list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "\\.zip$")
list(LENGTH CPACK_PACKAGE_FILES zips)
if(NOT zips EQUAL 1)
  message(FATAL_ERROR "Expected one release ZIP, got: ${CPACK_PACKAGE_FILES}")
endif()
list(GET CPACK_PACKAGE_FILES 0 zip)
# The ZIP named here is CPack's own copy, which it moves to the release
# folder (CPACK_PACKAGE_DIRECTORY) afterwards.
set(release_dir "${CPACK_PACKAGE_DIRECTORY}")
get_filename_component(zip_name "${zip}" NAME)
string(REGEX REPLACE "\\.zip$" "" zip_folder "${zip_name}")

# The package holds exactly the ZIP's files (signed already when signing).
set(unpacked "${release_dir}/.msi-files")
file(REMOVE_RECURSE "${unpacked}")
file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${unpacked}")
set(msi_name "VirelakDorvanel-${version}-x64.msi")
set(msi "${release_dir}/${msi_name}")
execute_process(
  COMMAND ${CPACK_DORVANEL_CMAKE} -DFILES=${unpacked}/${zip_folder} -DOUTPUT=${msi}
          -DVERSION=${version} -DMANUFACTURER=${CPACK_DORVANEL_AUTHOR}
          -DSOURCE_DIR=${CPACK_DORVANEL_SOURCE_DIR} -P ${CPACK_DORVANEL_SOURCE_DIR}/cmake/make_msi.cmake
  RESULT_VARIABLE result)
file(REMOVE_RECURSE "${unpacked}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The Windows Installer package could not be made")
endif()
signing_requested(signing)
if(signing)
  sign_release_file("${msi}" "${release_dir}")
endif()

file(SHA256 "${zip}" zip_sha256)
file(SHA256 "${msi}" msi_sha256)
file(WRITE "${release_dir}/SHA256SUMS" "${zip_sha256}  ${zip_name}\n${msi_sha256}  ${msi_name}\n")

set(WINGET_VERSION ${version})
set(WINGET_PUBLISHER ${CPACK_DORVANEL_AUTHOR})
set(WINGET_PUBLISHER_URL ${CPACK_DORVANEL_MAKER_URL})
set(WINGET_PACKAGE_URL ${CPACK_DORVANEL_PRODUCT_URL})
set(WINGET_COPYRIGHT "Copyright (c) ${CPACK_DORVANEL_COPYRIGHT_YEAR} ${CPACK_DORVANEL_AUTHOR}")
set(WINGET_ZIP_FOLDER ${zip_folder})
set(WINGET_ZIP_URL "${CPACK_DORVANEL_RELEASE_URL}/${zip_name}")
set(WINGET_MSI_URL "${CPACK_DORVANEL_RELEASE_URL}/${msi_name}")
string(TOUPPER ${zip_sha256} WINGET_ZIP_SHA256)
string(TOUPPER ${msi_sha256} WINGET_MSI_SHA256)
release_product_code(${version} WINGET_PRODUCT_CODE)
set(WINGET_UPGRADE_CODE ${DORVANEL_UPGRADE_CODE})
set(manifests "${release_dir}/winget/Virelak.Dorvanel/${version}")
file(REMOVE_RECURSE "${release_dir}/winget")
foreach(manifest Virelak.Dorvanel Virelak.Dorvanel.locale.en-US Virelak.Dorvanel.installer)
  configure_file(${CPACK_DORVANEL_SOURCE_DIR}/resources/installer/winget/${manifest}.yaml.in
                 "${manifests}/${manifest}.yaml" @ONLY)
endforeach()
message(STATUS "Release: ${zip_name}, ${msi_name}, SHA256SUMS and winget/ in ${release_dir}")

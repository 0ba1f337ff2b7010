# Install step of the release command: signs both programs where they were
# installed (before SHA256SUMS is written, so that the sums are of the signed
# files) when a certificate is given; see code_signing.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/code_signing.cmake)
signing_requested(signing)
if(NOT signing)
  message(STATUS "Not signed: DORVANEL_SIGNING_PFX is not set")
  return()
endif()
set(install_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(name VirelakDorvanel.exe dorvanel.exe)
  sign_release_file("${install_dir}/${name}" "${install_dir}")
endforeach()

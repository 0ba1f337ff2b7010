# Authenticode signing with osslsigncode, for the release command's install
# and package steps. The certificate comes from the environment only:
#   DORVANEL_SIGNING_PFX       the PKCS#12 file (.pfx) with the key and its chain
#   DORVANEL_SIGNING_PASSWORD  its password (may be empty)
#   DORVANEL_TIMESTAMP_URL     an RFC 3161 time-stamping server (optional)
# The password is handed to the tool in a file that only this user can read,
# never on a command line, and is never printed or logged.

function(signing_requested out)
  if("$ENV{DORVANEL_SIGNING_PFX}" STREQUAL "")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Signs `file` in place (a PE image or an MSI), SHA-256, with the program's
# name and web address; fails the build with the tool's message otherwise.
function(sign_release_file file work_dir)
  set(pfx "$ENV{DORVANEL_SIGNING_PFX}")
  if(NOT EXISTS "${pfx}")
    message(FATAL_ERROR "DORVANEL_SIGNING_PFX names no file: ${pfx}")
  endif()
  string(RANDOM LENGTH 16 secret_name)
  set(pass_file "${work_dir}/.signing-${secret_name}")
  file(WRITE "${pass_file}" "$ENV{DORVANEL_SIGNING_PASSWORD}")
  file(CHMOD "${pass_file}" PERMISSIONS OWNER_READ OWNER_WRITE)
  set(timestamp)
  if(NOT "$ENV{DORVANEL_TIMESTAMP_URL}" STREQUAL "")
    set(timestamp -ts "$ENV{DORVANEL_TIMESTAMP_URL}")
  endif()
  execute_process(
    COMMAND osslsigncode sign -pkcs12 "${pfx}" -readpass "${pass_file}" -h sha256
            -n "Virelak Dorvanel" -i "${DORVANEL_PRODUCT_URL}" ${timestamp}
            -in "${file}" -out "${file}.signed"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REMOVE "${pass_file}")
  if(NOT result EQUAL 0)
    file(REMOVE "${file}.signed")
    message(FATAL_ERROR "Signing ${file} failed: ${err}${out}")
  endif()
  file(RENAME "${file}.signed" "${file}")
  message(STATUS "Signed: ${file}")
endfunction()

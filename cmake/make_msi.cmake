# Builds the Windows Installer package from a folder holding the release's files
# (the ZIP's contents), with Debian's wixl and msitools:
#   cmake -DFILES=dir -DOUTPUT=file.msi -DVERSION=1.0.0 -DMANUFACTURER=Virelak
#         -DSOURCE_DIR=... [-DSOURCE_DATE_EPOCH=seconds] -P make_msi.cmake
# The same files and version give the same bytes: every code is fixed or
# derived from them, and the summary information's times are set to
# SOURCE_DATE_EPOCH (tools/normalize_msi_times.py).
foreach(required FILES OUTPUT VERSION MANUFACTURER SOURCE_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "make_msi.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT DEFINED SOURCE_DATE_EPOCH)
  set(SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
endif()
if(SOURCE_DATE_EPOCH STREQUAL "")
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0 OR SOURCE_DATE_EPOCH STREQUAL "")
    set(SOURCE_DATE_EPOCH 0)
  endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/release_codes.cmake)
set(MSI_UPGRADE_CODE ${DORVANEL_UPGRADE_CODE})
release_product_code(${VERSION} MSI_PRODUCT_CODE)
set(content "${VERSION}")
foreach(name VirelakDorvanel.exe dorvanel.exe dorvanel-logo.ico README.md LICENSE)
  if(NOT EXISTS "${FILES}/${name}")
    message(FATAL_ERROR "make_msi.cmake: ${FILES}/${name} is missing")
  endif()
  file(SHA256 "${FILES}/${name}" hash)
  string(APPEND content " ${name}=${hash}")
endforeach()
release_package_code("${content}" MSI_PACKAGE_CODE)
set(MSI_VERSION ${VERSION})
set(MSI_MANUFACTURER ${MANUFACTURER})

get_filename_component(work "${OUTPUT}" DIRECTORY)
get_filename_component(stem "${OUTPUT}" NAME_WE)
file(MAKE_DIRECTORY "${work}")
set(wxs "${work}/${stem}.wxs")
configure_file(${SOURCE_DIR}/resources/installer/VirelakDorvanel.wxs.in "${wxs}" @ONLY)
file(REMOVE "${OUTPUT}")
# The cabinet inside keeps each file's time: the files go in with the time
# of SOURCE_DATE_EPOCH, not with the time they were built or copied.
set(staged "${work}/${stem}-files")
file(REMOVE_RECURSE "${staged}")
file(MAKE_DIRECTORY "${staged}")
foreach(name VirelakDorvanel.exe dorvanel.exe dorvanel-logo.ico README.md LICENSE)
  file(COPY_FILE "${FILES}/${name}" "${staged}/${name}")
  execute_process(COMMAND touch -d "@${SOURCE_DATE_EPOCH}" "${staged}/${name}")
endforeach()
# wixl takes the files' names relative to the folder it runs in.
execute_process(COMMAND wixl -a x64 -o "${OUTPUT}" "${wxs}" WORKING_DIRECTORY "${staged}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${staged}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wixl failed: ${err}${out}")
endif()

# wixl 0.101 has no Environment element: the PATH entry is its own table, with
# the two standard actions that write and remove it (Microsoft Learn,
# "Environment Table": '=' sets at install, '-' removes at uninstall, '*' the
# machine's variable, "[~];" appends to the value already there).
set(idt "${work}/${stem}-Environment.idt")
file(WRITE "${idt}" "Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\nEnvironment\tEnvironment\nPathEntry\t=-*PATH\t[~];[INSTALLDIR]\tConsoleProgram\n")
foreach(step
    "-s;Virelak Dorvanel ${VERSION};${MANUFACTURER};x64\\;1033;{${MSI_PACKAGE_CODE}}"
    "-i;${idt};-q;INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300);-q;INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)")
  execute_process(COMMAND msibuild "${OUTPUT}" ${step} RESULT_VARIABLE result ERROR_VARIABLE err
                  OUTPUT_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "msibuild failed: ${err}${out}")
  endif()
endforeach()
execute_process(COMMAND python3 ${SOURCE_DIR}/tools/normalize_msi_times.py "${OUTPUT}" ${SOURCE_DATE_EPOCH}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not set the package's times")
endif()
file(REMOVE "${wxs}" "${idt}")
message(STATUS "Windows Installer package: ${OUTPUT} (ProductCode {${MSI_PRODUCT_CODE}})")

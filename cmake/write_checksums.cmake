# Install step: writes SHA256SUMS beside the installed files, in the format that
# `sha256sum -c SHA256SUMS` reads. CHECKSUM_FILES is set by the install rule before.
set(install_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(sums "")
foreach(name IN LISTS CHECKSUM_FILES)
  if(NOT EXISTS "${install_dir}/${name}")
    message(FATAL_ERROR "Cannot write SHA256SUMS: ${install_dir}/${name} is missing")
  endif()
  file(SHA256 "${install_dir}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${install_dir}/SHA256SUMS" "${sums}")
message(STATUS "Installing: ${install_dir}/SHA256SUMS")

# The Windows Installer codes of the release, shared by the package and its
# winget manifest. The UpgradeCode names the product for ever: never change
# it. The ProductCode is new for each version, so that a newer package is a
# major upgrade (Microsoft Learn, "Major Upgrades"); the package code is new
# for each package (derived from the version and the bytes of its files).
set(DORVANEL_UPGRADE_CODE "3B8F2A9C-52D4-4C1E-8E0B-7D2F6A1C9E44")
set(DORVANEL_CODE_NAMESPACE "6BA7B811-9DAD-11D1-80B4-00C04FD430C8") # RFC 4122's URL namespace

function(release_product_code version out)
  string(UUID code NAMESPACE ${DORVANEL_CODE_NAMESPACE}
         NAME "https://dorvanel.virelak/msi/product/${version}" TYPE SHA1 UPPER)
  set(${out} ${code} PARENT_SCOPE)
endfunction()

function(release_package_code content out)
  string(UUID code NAMESPACE ${DORVANEL_CODE_NAMESPACE}
         NAME "https://dorvanel.virelak/msi/package/${content}" TYPE SHA1 UPPER)
  set(${out} ${code} PARENT_SCOPE)
endfunction()

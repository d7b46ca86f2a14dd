# Finding what an optional part needs, where that part is configured. A missing package stops the
# configuration with one message naming the Debian package and the option that needs it, so the
# fix is plain: install the package, or turn the part off.

function(huewhirl_missing option what package)
  message(FATAL_ERROR "${option} needs ${what}: install the Debian package ${package}, or "
    "configure with -D${option}=OFF.")
endfunction()

# huewhirl_need_package(NAME OPTION PACKAGE): find_package(NAME), its imported targets global.
function(huewhirl_need_package name option package)
  find_package(${name} QUIET GLOBAL)
  if(NOT ${name}_FOUND)
    huewhirl_missing(${option} "${name}" ${package})
  endif()
endfunction()

# huewhirl_need_module(PREFIX OPTION MODULE PACKAGE): the pkg-config module as PkgConfig::PREFIX.
function(huewhirl_need_module prefix option module package)
  if(TARGET PkgConfig::${prefix})
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(NOT PKG_CONFIG_FOUND)
    huewhirl_missing(${option} "pkg-config" pkg-config)
  endif()
  pkg_check_modules(${prefix} QUIET GLOBAL IMPORTED_TARGET ${module})
  if(NOT ${prefix}_FOUND)
    huewhirl_missing(${option} "the pkg-config module ${module}" ${package})
  endif()
endfunction()

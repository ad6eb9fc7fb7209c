# Keeps the seams of the tree as a device build sees them:
# - the product (customer/) includes its own files, the platform headers
#   (host/hal/include) and the algorithm interface (kelo3rd/include), nothing
#   else of this tree;
# - the algorithm interface includes only itself and the platform headers;
# - the host stand-ins (host/) include nothing from customer/: the simulator
#   reaches the product only through the exported names, as the HAL does.
# Run: cmake -DSRC=<source dir> -P check_includes.cmake
if(NOT SRC)
  message(FATAL_ERROR "pass -DSRC=<source dir>")
endif()

set(_faults "")

# Every #include of a file, as "name" or <name>.
function(includes_of file out)
  file(STRINGS ${file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(_names "")
  foreach(_l IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" _n "${_l}")
    list(APPEND _names "${_n}")
  endforeach()
  set(${out} "${_names}" PARENT_SCOPE)
endfunction()

# Folders of this tree a stray include could reach through some target's
# include path; none of them may serve the product or the interface.
set(_foreign_roots ${SRC}/host/hal/testing/include ${SRC}/host/algo/include ${SRC}/host/algo
    ${SRC}/host/sim ${SRC}/tests ${SRC}/fuzz ${SRC}/bench)

# Files under <root> may include what <allowed> holds (and what lies beside
# them); an include found only in a foreign root (or in <foreign>) is a fault.
function(check_tree root allowed foreign)
  file(GLOB_RECURSE _files ${root}/*.h ${root}/*.hpp ${root}/*.cpp ${root}/*.inc ${root}/*.def)
  foreach(_f IN LISTS _files)
    includes_of(${_f} _incs)
    get_filename_component(_dir ${_f} DIRECTORY)
    file(RELATIVE_PATH _rel ${SRC} ${_f})
    foreach(_i IN LISTS _incs)
      if(_i MATCHES "(^|/)\\.\\.(/|$)")
        list(APPEND _faults "${_rel}: includes \"${_i}\" through a parent folder")
        continue()
      endif()
      set(_ok FALSE)
      foreach(_a ${_dir} ${allowed})
        if(EXISTS ${_a}/${_i})
          set(_ok TRUE)
          break()
        endif()
      endforeach()
      if(_ok)
        continue()
      endif()
      foreach(_r IN LISTS _foreign_roots foreign)
        if(EXISTS ${_r}/${_i})
          file(RELATIVE_PATH _where ${SRC} ${_r}/${_i})
          list(APPEND _faults "${_rel}: includes ${_i}, which is ${_where}")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(_faults "${_faults}" PARENT_SCOPE)
endfunction()

check_tree(${SRC}/customer "${SRC}/customer;${SRC}/host/hal/include;${SRC}/kelo3rd/include" "")
check_tree(${SRC}/kelo3rd/include "${SRC}/host/hal/include;${SRC}/kelo3rd/include" "${SRC}/customer")

# Nothing of host/ reaches into the product.
file(GLOB_RECURSE _host_files ${SRC}/host/*.h ${SRC}/host/*.hpp ${SRC}/host/*.cpp ${SRC}/host/*.inc)
foreach(_f IN LISTS _host_files)
  includes_of(${_f} _incs)
  file(RELATIVE_PATH _rel ${SRC} ${_f})
  foreach(_i IN LISTS _incs)
    if(_i MATCHES "(^|/)customer/" OR EXISTS ${SRC}/customer/${_i})
      list(APPEND _faults "${_rel}: includes ${_i} from the product")
    endif()
  endforeach()
endforeach()
# ... nor through a build rule: no host/ CMake file names the product's folder
# as an include path or a header source.
file(GLOB_RECURSE _host_cmake ${SRC}/host/CMakeLists.txt ${SRC}/host/*.cmake)
foreach(_f IN LISTS _host_cmake)
  file(STRINGS ${_f} _lines REGEX "SOURCE_DIR}/customer")
  file(RELATIVE_PATH _rel ${SRC} ${_f})
  foreach(_l IN LISTS _lines)
    list(APPEND _faults "${_rel}: names the product's folder: ${_l}")
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "include seams broken:\n  ${_text}")
endif()
message(STATUS "include seams hold")

# A scene the command cannot use ends it with one line on stderr and a
# non-zero status before anything runs (no output folder is made).
# Catches a bad file that is only noticed mid-run, or reported as success.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/text.png "not a picture\n")
file(WRITE ${OUT}/empty.jpg "")
set(cases
    "capture|--scene,${OUT}/missing.png"
    "capture|--scene,${OUT}/text.png"
    "preview|--scene,${OUT}/empty.jpg"
    "portrait|--second,${PHOTOS}/motorcycle_right.png"
    "portrait|--scene,${PHOTOS}/astronaut.png,--second,${PHOTOS}/coffee.png")
set(i 0)
foreach(c ${cases})
  # The command, then '|' and its options apart by ','.
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 cmd)
  list(GET parts 1 args)
  string(REPLACE "," ";" args "${args}")
  set(dir ${OUT}/run${i})
  execute_process(COMMAND ${CAMSIM} --out ${dir} ${cmd} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${err}" line)
  string(FIND "${line}" "\n" nl)
  if(rc EQUAL 0 OR NOT nl EQUAL -1 OR line STREQUAL "" OR EXISTS ${dir})
    message(FATAL_ERROR "camsim ${cmd} ${args}: status ${rc}, stderr:\n${err}\nwant a non-zero status, one line, no output folder")
  endif()
  math(EXPR i "${i} + 1")
endforeach()

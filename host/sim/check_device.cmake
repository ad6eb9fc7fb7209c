# camsim on devices from files, in OUT. `camsim device` prints what
# DATA/device.json holds; a bad device file or an output folder that cannot
# be used ends the run with one line and a non-zero status before anything is
# written; a command the device lacks a sensor for says so in one line; the
# phone of DEVICES/other_phone.json (other ids and sizes) runs the commands
# that need its sensors, on its own ids.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

# The one line of stderr, or a failure naming what came instead.
function(expect_refusal what status err expected)
  if(status EQUAL 0)
    message(FATAL_ERROR "${what}: status 0, expected a refusal")
  endif()
  string(STRIP "${err}" line)
  string(FIND "${line}" "\n" nl)
  if(NOT nl EQUAL -1)
    message(FATAL_ERROR "${what}: more than one line:\n${err}")
  endif()
  string(FIND "${line}" "${expected}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "${what}: expected '${expected}' in:\n${err}")
  endif()
endfunction()

execute_process(COMMAND ${CAMSIM} device RESULT_VARIABLE rc OUTPUT_VARIABLE printed ERROR_VARIABLE err)
file(READ ${DATA}/device.json example)
if(NOT rc EQUAL 0 OR NOT printed STREQUAL example)
  message(FATAL_ERROR "camsim device (status ${rc}) does not print data/device.json:\n${printed}${err}")
endif()
execute_process(COMMAND ${CAMSIM} device --write ${OUT}/written.json RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
file(READ ${OUT}/written.json written)
if(NOT rc EQUAL 0 OR NOT written STREQUAL example)
  message(FATAL_ERROR "camsim device --write (status ${rc}) does not write data/device.json:\n${err}")
endif()

# Bad files: the built-in device with one thing broken.
set(cases
    "unknown key|sensors/2/fcing|\"back\"|sensors[2].fcing: unknown key"
    "wrong type|sensors/2/facing|1|sensors[2].facing: expected a string, got an integer"
    "duplicate id|sensors/3/id|0|sensors[3].id: duplicate id 0"
    "missing sensor|logicalDevices/0/sensors/2|7|logicalDevices[0].sensors[2]: no sensor with id 7")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  list(GET parts 2 value)
  list(GET parts 3 expected)
  string(REPLACE " " "_" file "${name}")
  string(REPLACE "/" ";" pathArgs "${path}")
  string(JSON broken SET "${example}" ${pathArgs} "${value}")
  file(WRITE ${OUT}/bad_${file}.json "${broken}")
  execute_process(COMMAND ${CAMSIM} --device ${OUT}/bad_${file}.json capture --out ${OUT}/bad_${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_refusal("bad file (${name})" "${rc}" "${err}" "bad_${file}.json: ${expected}")
  if(EXISTS ${OUT}/bad_${file})
    message(FATAL_ERROR "bad file (${name}): the output folder was made")
  endif()
endforeach()

# Unusable output folders: a file, and a folder under a file.
file(WRITE ${OUT}/a_file "x")
foreach(dir "${OUT}/a_file" "${OUT}/a_file/sub")
  execute_process(COMMAND ${CAMSIM} zoom --out ${dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_refusal("output folder ${dir}" "${rc}" "${err}" "camsim: output folder ${dir} ")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "output folder ${dir}: the command ran:\n${out}")
  endif()
endforeach()

# A phone without a tele sensor nor a dual device: srzoom and portrait say
# so; the zoom runs on its two back sensors.
string(JSON small REMOVE "${example}" sensors 3)
string(JSON small REMOVE "${small}" logicalDevices 1)
string(JSON small REMOVE "${small}" logicalDevices 0 sensors 2)
string(JSON small SET "${small}" name "\"two back sensors\"")
file(WRITE ${OUT}/small.json "${small}")
foreach(c "srzoom|has no back tele sensor" "portrait|has no dual-camera device")
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 cmd)
  list(GET parts 1 expected)
  execute_process(COMMAND ${CAMSIM} --device ${OUT}/small.json ${cmd} --out ${OUT}/small_${cmd}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_refusal("${cmd} on two back sensors" "${rc}" "${err}"
                 "camsim ${cmd}: the device (two back sensors) ${expected}")
  file(GLOB written ${OUT}/small_${cmd}/*)
  if(written)
    message(FATAL_ERROR "${cmd} on two back sensors wrote ${written}")
  endif()
endforeach()
execute_process(COMMAND ${CAMSIM} --device ${OUT}/small.json zoom --out ${OUT}/small_zoom
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zoom on two back sensors failed (${rc}):\n${err}")
endif()
file(STRINGS ${OUT}/small_zoom/zoom/zoom_sweep.tsv header LIMIT_COUNT 1)
if(NOT header MATCHES "s0 status.*s2 status" OR header MATCHES "s3 ")
  message(FATAL_ERROR "zoom on two back sensors: the table is not of sensors 0 and 2:\n${header}")
endif()

# Another phone: every command that needs one of its sensors runs on its ids.
set(other ${DEVICES}/other_phone.json)
foreach(cmd zoom srzoom remosaic portrait dual night capture)
  execute_process(COMMAND ${CAMSIM} --device ${other} ${cmd} --out ${OUT}/other_${cmd}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${cmd} on the other phone failed (${rc}):\n${err}")
  endif()
  if(err MATCHES "AddressSanitizer|runtime error|LeakSanitizer")
    message(FATAL_ERROR "${cmd} on the other phone: sanitizer report:\n${err}")
  endif()
endforeach()
file(STRINGS ${OUT}/other_zoom/zoom/zoom_sweep.tsv header LIMIT_COUNT 1)
if(NOT header MATCHES "s7 status.*s11 status.*s12 status")
  message(FATAL_ERROR "zoom on the other phone: not the sensors 7, 11, 12 in the HAL's order:\n${header}")
endif()
file(READ ${OUT}/other_srzoom/srzoom/fused/trace.json sr)
string(JSON teleId GET "${sr}" sensor)
file(READ ${OUT}/other_remosaic/remosaic/remosaic.json rm)
string(JSON fourCellId GET "${rm}" sensor id)
string(JSON fullW GET "${rm}" sensor custom3Size 0)
if(NOT teleId EQUAL 12 OR NOT fourCellId EQUAL 7 OR NOT fullW EQUAL 8160)
  message(FATAL_ERROR "other phone: srzoom on sensor ${teleId} (expected 12), remosaic on ${fourCellId} "
                      "(expected 7) at full width ${fullW} (expected 8160)")
endif()

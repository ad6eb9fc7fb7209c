# The depth stand-in's map of the photographed stereo pair against its
# ground-truth disparity: over the pixels whose truth lies in the map's range,
# correlated and mostly within one map pixel; with the views swapped, clearly
# worse. Catches views fed the wrong way round, a truth read or scaled wrongly
# (.npz through libzip), and a map compared at the wrong place of the picture.
file(REMOVE_RECURSE ${OUT})
foreach(order "left;right" "right;left")
  list(GET order 0 a)
  list(GET order 1 b)
  execute_process(COMMAND ${CAMSIM} --out ${OUT}/${a} portrait --scene ${PHOTOS}/motorcycle_${a}.png
                          --second ${PHOTOS}/motorcycle_${b}.png --truth ${PHOTOS}/motorcycle_disp.npz
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "camsim portrait on the ${a}/${b} pair failed (${rc}):\n${err}")
  endif()
  file(READ ${OUT}/${a}/portrait/portrait.json j)
  string(JSON corr_${a} GET "${j}" measures truthCorrelationInRange)
  string(JSON bad_${a} GET "${j}" measures truthBadRateInRange)
  string(JSON pixels_${a} GET "${j}" measures truthPixels)
endforeach()
message(STATUS "depth against truth: correlation ${corr_left}, bad ${bad_left} (swapped: ${corr_right}, ${bad_right}) over ${pixels_left} pixels")
if(pixels_left LESS 100000)
  message(FATAL_ERROR "only ${pixels_left} map pixels had a truth")
endif()
if(corr_left LESS 0.4 OR bad_left GREATER 0.5)
  message(FATAL_ERROR "depth map against the truth: correlation ${corr_left} (want >= 0.4), bad-pixel rate ${bad_left} (want <= 0.5)")
endif()
if(NOT corr_right LESS 0.2 OR NOT bad_right GREATER 0.8)
  message(FATAL_ERROR "swapped views score correlation ${corr_right}, bad ${bad_right}: the measure does not tell them apart")
endif()

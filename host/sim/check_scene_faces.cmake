# Every face-writing provider, run on a photograph with one face, wrote that
# face into its block where the detector found it (IoU >= 0.9 once mapped
# back onto the picture); a picture without faces gives none.
# Catches a wrong coordinate transform, a face tag in the wrong form, faces
# lost on the way to the block, and detector faces made up for a faceless picture.
set(runs
    "preview|THIRD_PARTY_PREVIEW|--frames,8,--sensors,back"
    "capture|THIRD_PARTY_FB|--sensors,back"
    "zoom|KELO_SAT_PREVIEW|"
    "portrait|TP_DEPTH|"
    "srzoom|TP_SRZOOM|"
    "night|THIRD_PARTY_SUPER_NIGHT_SHOT|"
    "hdr|THIRD_PARTY_HDR|"
    "llhdr|THIRD_PARTY_LLHDR|"
    "rawnr|THIRD_PARTY_RAWNR|")
file(REMOVE_RECURSE ${OUT})
foreach(run ${runs})
  # Fields apart by '|', the extra options by ','.
  string(REPLACE "|" ";" parts "${run}")
  list(GET parts 0 cmd)
  list(GET parts 1 provider)
  list(LENGTH parts n)
  set(extra "")
  if(n GREATER 2)
    list(GET parts 2 extra)
    string(REPLACE "," ";" extra "${extra}")
  endif()
  execute_process(COMMAND ${CAMSIM} --out ${OUT}/${cmd} ${cmd} --scene ${PHOTOS}/astronaut.png ${extra}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "camsim ${cmd} --scene astronaut.png failed (${rc}):\n${err}")
  endif()
  file(READ ${OUT}/${cmd}/scene/faces.json j)
  string(JSON detected LENGTH "${j}" detected)
  if(detected LESS 1)
    message(FATAL_ERROR "${cmd}: the detector found no face in astronaut.png")
  endif()
  string(JSON entries LENGTH "${j}" block)
  set(seen 0)
  if(entries GREATER 0)
    math(EXPR last "${entries} - 1")
    foreach(i RANGE ${last})
      string(JSON name GET "${j}" block ${i} provider)
      string(FIND "${name}" "${provider}" at)
      if(at EQUAL 0)
        math(EXPR seen "${seen} + 1")
      endif()
      string(JSON faces LENGTH "${j}" block ${i} faces)
      if(faces LESS 1)
        message(FATAL_ERROR "${cmd}: ${name} wrote no face into its block")
      endif()
      math(EXPR lastFace "${faces} - 1")
      foreach(k RANGE ${lastFace})
        string(JSON iou GET "${j}" block ${i} faces ${k} iou)
        if(iou LESS 0.9)
          string(JSON box GET "${j}" block ${i} faces ${k} box)
          message(FATAL_ERROR "${cmd}: ${name} face ${k} ${box} lands off the detected face (IoU ${iou})")
        endif()
      endforeach()
    endforeach()
  endif()
  if(seen EQUAL 0)
    message(FATAL_ERROR "${cmd}: no block faces of ${provider} were noted")
  endif()
endforeach()

# A cat: the frontal face detector finds no face, and no provider gets one.
execute_process(COMMAND ${CAMSIM} --out ${OUT}/noface capture --sensors back --scene ${PHOTOS}/chelsea.png
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "camsim capture --scene chelsea.png failed (${rc}):\n${err}")
endif()
file(READ ${OUT}/noface/scene/faces.json j)
string(JSON detected LENGTH "${j}" detected)
string(JSON faces LENGTH "${j}" block 0 faces)
if(NOT detected EQUAL 0 OR NOT faces EQUAL 0)
  message(FATAL_ERROR "chelsea.png: ${detected} face(s) detected, ${faces} in the capture block; expected none")
endif()

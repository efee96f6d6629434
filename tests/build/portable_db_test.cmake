# The portable database of `make run` is the adviser's: the build makes it from the shipped one only
# when it is missing, and `make reset-db` (REPLACE) moves the earlier file aside before copying.
# Run with -DSCRIPT=<cmake/portable_db.cmake> -DSHIPPED=<the built shipped database> -DWORK=<folder>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(portable ${WORK}/Data/db.db)

function(run_script)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSHIPPED=${SHIPPED} -DPORTABLE=${portable} ${ARGN} -P ${SCRIPT}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "portable_db.cmake failed: ${rc}")
  endif()
endfunction()

# Missing: made as a copy of the shipped file, readable by its owner only.
run_script()
file(SHA256 ${SHIPPED} shipped_hash)
file(SHA256 ${portable} portable_hash)
if(NOT shipped_hash STREQUAL portable_hash)
  message(FATAL_ERROR "Data/db.db is not a copy of the shipped database")
endif()
if(EXISTS ${portable}.part)
  message(FATAL_ERROR "a partial copy was left behind")
endif()

# The adviser's work is kept through every later build.
file(WRITE ${portable} "the adviser's work")
run_script()
file(READ ${portable} now)
if(NOT now STREQUAL "the adviser's work")
  message(FATAL_ERROR "a build replaced the adviser's Data/db.db")
endif()

# Replaced on purpose: the earlier file is moved aside, never lost.
run_script(-DREPLACE=1)
file(SHA256 ${portable} portable_hash)
if(NOT shipped_hash STREQUAL portable_hash)
  message(FATAL_ERROR "reset-db did not make a fresh copy")
endif()
file(GLOB aside ${WORK}/Data/db-*.db)
list(LENGTH aside n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "the earlier database was not moved aside: ${aside}")
endif()
file(READ ${aside} kept)
if(NOT kept STREQUAL "the adviser's work")
  message(FATAL_ERROR "the file moved aside is not the earlier database")
endif()

# The shipped database was built without a journal left beside it.
get_filename_component(shipped_dir ${SHIPPED} DIRECTORY)
file(GLOB journals ${shipped_dir}/*-journal)
if(journals)
  message(FATAL_ERROR "the build left journals: ${journals}")
endif()
file(REMOVE_RECURSE ${WORK})

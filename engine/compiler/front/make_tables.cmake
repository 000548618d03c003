# Runs Bison on the grammar, and fails unless it meets exactly the conflicts that grammar.y explains.
# Bison's own %expect cannot say this: it allows reduce/reduce conflicts only in a GLR parser.
set(expected_shift_reduce 32)
set(expected_reduce_reduce 42)

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
        ${BISON} --color=never -Werror=other --skeleton=${FRONT}/skeleton.m4 --output=grammar_actions.h ${FRONT}/grammar.y
    WORKING_DIRECTORY ${OUTPUT}
    RESULT_VARIABLE status
    ERROR_VARIABLE messages)

if(NOT status EQUAL 0
        OR NOT messages MATCHES " ${expected_shift_reduce} shift/reduce"
        OR NOT messages MATCHES " ${expected_reduce_reduce} reduce/reduce")
    file(REMOVE ${OUTPUT}/grammar_actions.h)
    message(FATAL_ERROR "${messages}\nThe grammar must have ${expected_shift_reduce} shift/reduce and "
        "${expected_reduce_reduce} reduce/reduce conflicts, and no other fault.")
endif()

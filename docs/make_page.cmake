# Turns the Markdown file PAGE into the HTML file OUTPUT.
# A heading can be linked to by its whole text ("#error-numbers"). One of the third level is an entry of the language
# reference, such as "Left, Left$", and can also be found by the first word of each of its names ("#left").

execute_process(COMMAND ${CMARK} --extension table ${PAGE} OUTPUT_VARIABLE body COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "(href=\"[a-z-]+)\\.md" "\\1.html" body "${body}")

string(REGEX MATCHALL "<h[23]>[^;\n]*</h" headings "${body}")
foreach(heading IN LISTS headings)
    string(REGEX REPLACE "<[^>]*>?" "" text "${heading}")
    string(TOLOWER "${text}" text)
    string(REGEX REPLACE "[^a-z0-9 -]" "" ids "${text}")
    string(REPLACE " " "-" ids "${ids}")
    if(heading MATCHES "^<h3>")
        string(REGEX REPLACE "([a-z]+)[^,]*,? ?" ";\\1" words "${text}")
        list(APPEND ids ${words})
        list(REMOVE_DUPLICATES ids)
    endif()
    list(TRANSFORM ids REPLACE "^(.+)$" "<a id=\"\\1\"></a>")
    string(JOIN "" anchors ${ids})
    string(REPLACE "${heading}" "${anchors}${heading}" body "${body}")
endforeach()

string(REGEX MATCH "<h1>([^<]*)" title "${body}")
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<meta charset=\"utf-8\">
<title>${CMAKE_MATCH_1}</title>
<style>
body { font: 16px/1.5 sans-serif; max-width: 52em; margin: 2em auto; padding: 0 1em; color-scheme: light dark }
pre { background: #8882; padding: .7em; overflow-x: auto }
table { border-collapse: collapse }
td, th { border: 1px solid #8886; padding: .2em .6em; text-align: left; vertical-align: top }
img { max-width: 100% }
</style>
${body}")

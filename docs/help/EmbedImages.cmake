# cmake -DPAGE=<in.html> -DOUTPUT=<out.html> -P EmbedImages.cmake
#
# Writes the help page with every image that it names by a relative path
# (src="../screenshots/idle.png") embedded as a data: address, so that the
# page is one file that works offline wherever it is installed. An image
# that is missing stops the build.
cmake_minimum_required(VERSION 3.25)

file(READ "${PAGE}" html)
get_filename_component(page_folder "${PAGE}" DIRECTORY)

string(REGEX MATCHALL "src=\"[^\":]+\"" sources "${html}")
list(REMOVE_DUPLICATES sources)
foreach(source IN LISTS sources)
  string(REGEX REPLACE "^src=\"([^\"]+)\"$" "\\1" relative "${source}")
  set(image "${page_folder}/${relative}")
  if(NOT EXISTS "${image}")
    message(FATAL_ERROR "The help page names an image that does not exist: ${relative}")
  endif()
  string(TOLOWER "${relative}" lower)
  if(lower MATCHES "\\.png$")
    set(type image/png)
  elseif(lower MATCHES "\\.svg$")
    set(type image/svg+xml)
  elseif(lower MATCHES "\\.jpe?g$")
    set(type image/jpeg)
  else()
    message(FATAL_ERROR "The help page names an image of an unknown type: ${relative}")
  endif()
  execute_process(COMMAND base64 -w0 "${image}" OUTPUT_VARIABLE encoded RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "base64 failed on ${image}")
  endif()
  string(STRIP "${encoded}" encoded)
  string(REPLACE "${source}" "src=\"data:${type};base64,${encoded}\"" html "${html}")
endforeach()

file(WRITE "${OUTPUT}.tmp" "${html}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

# The program of one machine of the restaurant, without its window, that the long
# evening's test and benchmark run as processes of their own.
if(NOT TARGET evening_station)
    add_executable(evening_station ${CMAKE_CURRENT_LIST_DIR}/evening_station.cpp)
    target_link_libraries(evening_station PRIVATE app)
    target_include_directories(evening_station PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    orvenna_warnings(evening_station)
endif()

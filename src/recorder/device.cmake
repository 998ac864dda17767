# The real sound device: SDL2 capture and playback, WAV through libsndfile.
target_sources(corvantis_recorder PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SampleStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SampleStore.h
  ${CMAKE_CURRENT_LIST_DIR}/WavFileReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WavFileReader.h
  ${CMAKE_CURRENT_LIST_DIR}/WavFileWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WavFileWriter.h
  ${CMAKE_CURRENT_LIST_DIR}/SdlAudioSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdlAudioSystem.h
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackEndEstimate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaybackEndEstimate.h
  ${CMAKE_CURRENT_LIST_DIR}/SdlSoundDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdlSoundDevice.h
)

# Authenticode signing of what ships, for the scripts that make it
# (release_file.cmake for the plug-ins, msi.cmake for the installer).
#
# SIGN_CERT and SIGN_KEY are paths to the integrator's PEM certificate and
# key; SIGN_PASS_FILE optionally a file holding the key's passphrase;
# SIGN_TIMESTAMP_URL optionally an RFC 3161 time-stamping server. Only the
# paths pass through here: the key is read by osslsigncode alone, and
# nothing it prints is the key.

# xfer_sign(INPUT OUTPUT DESCRIPTION): OUTPUT is INPUT signed with SHA-256,
# the release's time stamp EPOCH as signing time, so that signing the same
# bytes again gives the same bytes (an RSA signature has no random part).
function(xfer_sign input output description)
  # The passphrase of an encrypted key comes from a file, never from the
  # command line, where any process list would show it; without the file
  # osslsigncode cannot read the key (its standard input is /dev/null).
  set(pass "")
  if(SIGN_PASS_FILE)
    set(pass -readpass ${SIGN_PASS_FILE})
  endif()
  set(timestamp "")
  if(SIGN_TIMESTAMP_URL)
    set(timestamp -ts ${SIGN_TIMESTAMP_URL})
  endif()
  file(REMOVE ${output})
  execute_process(COMMAND ${OSSLSIGNCODE} sign -certs ${SIGN_CERT} -key ${SIGN_KEY} ${pass}
      -h sha256 -time ${EPOCH} -n ${description} ${timestamp} -in ${input} -out ${output}
    INPUT_FILE /dev/null RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0 OR NOT EXISTS ${output})
    # Without a terminal to ask on, OpenSSL fails to get a passphrase
    # ("problems getting password", "bad password read"); a wrong one is
    # "bad decrypt". Name the setting that would have opened the key.
    if(NOT SIGN_PASS_FILE AND said MATCHES "problems getting password|bad password read")
      message(FATAL_ERROR "signing ${input} failed: the key ${SIGN_KEY} is encrypted and no passphrase was given. "
        "Give a file holding it with -DXFER_SIGN_PASS_FILE=<file> (outside the source and build trees); "
        "osslsigncode said:\n${said}")
    elseif(SIGN_PASS_FILE AND said MATCHES "bad decrypt|maybe wrong password")
      message(FATAL_ERROR "signing ${input} failed: the passphrase in XFER_SIGN_PASS_FILE (${SIGN_PASS_FILE}) "
        "does not open the key ${SIGN_KEY}; osslsigncode said:\n${said}")
    endif()
    message(FATAL_ERROR "signing ${input} with ${SIGN_CERT} failed (osslsigncode exit ${status}):\n${said}")
  endif()
endfunction()

# xfer_signer(TEXT_VARIABLE): the lines of the release file that say who
# signed it, or that nobody did.
function(xfer_signer out)
  if(NOT SIGN_CERT AND NOT PLATFORM MATCHES "^windows")
    # A shared object has no embedded signature of any kind.
    set(${out} "# Unsigned: shared objects carry no signature; the checksums below identify the released files.\n" PARENT_SCOPE)
    return()
  elseif(NOT SIGN_CERT)
    set(${out} "# Unsigned: built without XFER_SIGN_CERT and XFER_SIGN_KEY, the plug-ins carry no Authenticode signature.\n" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${OPENSSL} x509 -in ${SIGN_CERT} -noout -subject -nameopt RFC2253
    OUTPUT_VARIABLE subject RESULT_VARIABLE status1 ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${OPENSSL} x509 -in ${SIGN_CERT} -noout -fingerprint -sha256
    OUTPUT_VARIABLE fingerprint RESULT_VARIABLE status2 ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status1 EQUAL 0 OR NOT status2 EQUAL 0)
    message(FATAL_ERROR "${SIGN_CERT} is not a PEM certificate openssl can read:\n${errors}")
  endif()
  string(REGEX REPLACE "^subject=[ ]*" "" subject "${subject}")
  string(REGEX REPLACE "^.*Fingerprint=" "" fingerprint "${fingerprint}")
  set(text "# Signed (Authenticode, SHA-256) by: ${subject}\n")
  string(APPEND text "# Signing certificate SHA-256 fingerprint: ${fingerprint}\n")
  if(SIGN_TIMESTAMP_URL)
    string(APPEND text "# Time-stamped by: ${SIGN_TIMESTAMP_URL}\n")
  else()
    string(APPEND text "# Not time-stamped: the signing time is the release's time stamp.\n")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

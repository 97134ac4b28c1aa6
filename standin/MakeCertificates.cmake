# Generates a test certificate authority and a server certificate for
# 127.0.0.1 / localhost signed by it. Run with -DOPENSSL=... -DOUT=...
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/server.ext
  "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
  "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\n")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "openssl failed: ${err}")
  endif()
endfunction()
run(${OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=KestrovaVPN Test CA"
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
    -keyout ${OUT}/ca.key -out ${OUT}/ca.pem)
run(${OPENSSL} req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1"
    -keyout ${OUT}/server.key -out ${OUT}/server.csr)
run(${OPENSSL} x509 -req -in ${OUT}/server.csr -CA ${OUT}/ca.pem -CAkey ${OUT}/ca.key
    -CAcreateserial -days 3650 -extfile ${OUT}/server.ext -out ${OUT}/server.pem)

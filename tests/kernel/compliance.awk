# Turns v4l2-compliance's report on one capture node into the kernel test's lines: PASS for each
# test that is OK, SKIP for one the tool could not run, XFAIL for a failure the driver or the tool
# causes whatever the device does (each named below with the tool's own message, explained in
# emulator/README.md), FAIL for any other failure and for a run that did not reach its total.
#
#   awk -v camera=NAME -f compliance.awk REPORT
BEGIN {
  prefix = "v4l2-compliance " camera ": "
  # uvcvideo refuses to set a control whose automatic mode is on (EACCES); the tool takes any
  # error but EIO as a failure.
  known["VIDIOC_G/S_CTRL"] = "s_ctrl returned an error (13)"
  known["VIDIOC_G/S/TRY_EXT_CTRLS"] = "s_ext_ctrls returned an error (13)"
  # The kernel names NV12 "Y/UV 4:2:0"; the tool's table still has the older name.
  known["VIDIOC_ENUM_FMT/FRAMESIZES/FRAMEINTERVALS"] = \
    "fmtdesc.description mismatch: was 'Y/UV 4:2:0', expected 'Y/CbCr 4:2:0'"
  # With no buffers uvcvideo answers STREAMON with EBUSY (its privilege check), not EINVAL.
  known["MMAP (no poll)"] = "node->streamon(q.g_type()) != EINVAL"
  known["MMAP (select)"] = known["MMAP (no poll)"]
  known["MMAP (epoll)"] = known["MMAP (no poll)"]
}

# Streaming tests print their frame counter on the line the verdict ends, so both are looked for
# at the end of a line.
match($0, /(^|\t)fail: [^\t]*$/) {
  message = substr($0, RSTART)
  sub(/^\t?fail: [^:]*: /, "", message)
  failures = failures == "" ? message : failures "; " message
  next
}

match($0, /(^|\t)test [^\t]+: [^\t]+$/) {
  line = substr($0, RSTART)
  sub(/^\t?test /, "", line)
  split(line, parts, ": ")
  name = parts[1]
  verdict = substr(line, length(name) + 3)
  if (verdict ~ /^OK/) {
    print "PASS " prefix name
  } else if (verdict ~ /^FAIL/) {
    if (name in known && failures == known[name]) {
      print "XFAIL " prefix name ": " failures
    } else {
      print "FAIL " prefix name ": " (failures == "" ? "no reason given" : failures)
    }
  } else {
    print "SKIP " prefix name ": " verdict
  }
  failures = ""
  next
}

/^Total for / { total = $0 }

END {
  if (total == "") print "FAIL " prefix "the run did not reach its total"
}

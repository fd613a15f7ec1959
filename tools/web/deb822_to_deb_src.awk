# Turns the enabled binary entries of a deb822 apt source file into one-line deb-src entries
# ("deb-src [signed-by=KEY] URI SUITE COMPONENTS"), one per URI and suite.
function flush(   n, m, i, j, uris, suites, opts) {
  if (types ~ /(^| )deb( |$)/ && enabled != "no" && uri != "" && suite != "") {
    # A key given inline (a PGP block) cannot go on one line: apt's own keyrings must do.
    opts = (signed ~ /^\//) ? "[signed-by=" signed "] " : ""
    n = split(uri, uris, " ")
    m = split(suite, suites, " ")
    for (i = 1; i <= n; i++)
      for (j = 1; j <= m; j++)
        print "deb-src " opts uris[i] " " suites[j] " " comps
  }
  types = uri = suite = comps = signed = enabled = ""
}
/^[[:space:]]*#/ { next }
/^[[:space:]]+[^[:space:]]/ { next }  # continuation of a multi-line value
/^[[:space:]]*$/ { flush(); next }
{
  key = tolower($1); sub(/:$/, "", key)
  value = $0; sub(/^[^:]*:[[:space:]]*/, "", value)
  if (key == "types") types = value
  else if (key == "uris") uri = value
  else if (key == "suites") suite = value
  else if (key == "components") comps = value
  else if (key == "signed-by") signed = value
  else if (key == "enabled") enabled = tolower(value)
}
END { flush() }

-- A form-encoded POST with the parameter text {}.
wrk.method = "POST"
wrk.body = "data=%7B%7D"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"

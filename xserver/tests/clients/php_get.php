<?php
// What PHP's file_get_contents gives for a URL: the text it returned (or
// "false"), then the warning it raised (or "no warning").
$body = @file_get_contents($argv[1]);
echo $body === false ? "false" : $body, "\n";
$warning = error_get_last();
echo $warning ? $warning["message"] : "no warning", "\n";

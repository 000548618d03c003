local total, initials = 0, ""
for round = 1, 8000 do
    local list = ""
    for i = 1, 50 do
        list = list .. "item" .. (round + i) .. ","
    end
    initials = ""
    local start = 1
    local comma = list:find(",", start, true)
    while comma do
        local word = list:sub(start, comma - 1):upper()
        initials = initials .. word:sub(1, 1) .. word:sub(-1)
        total = total + #word + word:byte(-1)
        start = comma + 1
        comma = list:find(",", start, true)
    end
end
print(total .. " " .. initials:sub(1, 12))
